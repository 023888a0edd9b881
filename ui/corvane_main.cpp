// corvane [HOST [PORT]]: the desktop application. Qt takes its own arguments
// (-platform, -style, ...) first; the rest name the built-in caster.
// corvane --version prints the version and ends before Qt starts, so it
// needs no display.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "app/corvane_app.h"
#include "app/desk_resources.h"
#include "app/desktop_startup.h"
#include "app/qt_settings_store.h"
#include "corvane_version.h"
#include "ui/main_phase.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("corvane %s\n", corvane::kVersionText);
            return 0;
        }
    }
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));
    QApplication::setWindowIcon(corvane::resources::AppIcon());

    const QStringList args = QApplication::arguments().mid(1);
    if (const QString error = corvane::DesktopArgumentsError(args); !error.isEmpty()) {
        std::fprintf(stderr, "corvane: %s\nusage: corvane [HOST [PORT]]\n",
                     error.toLocal8Bit().constData());
        return corvane::kDesktopExitUsage;
    }

    corvane::CCorvaneApp app;
    corvane::QtSettingsStore store("corvane");
    corvane::RunDesktop(app, args, store, corvane::RunMainPhase);
    store.Sync();
    return 0;
}
