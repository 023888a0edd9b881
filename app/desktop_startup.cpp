/*
 * Connects the Qt front end to CCorvaneApp::Run. The option --tls is removed from the arguments
 * and instead sets TLS on the built-in slot. The rest are converted to the local 8-bit encoding as
 * host and port. The sign-in step is the modal login dialog, and its result is returned.
 * DesktopArgumentsError checks the port on its own.
 */
#include "app/desktop_startup.h"

#include <string>
#include <vector>

#include "app/corvane_app.h"
#include "app/desk_resources.h"
#include "app/ntrip_login_dlg.h"

namespace corvane {
namespace {

// The arguments without the option --tls (the built-in caster over TLS).
QStringList CasterArguments(const QStringList& args) {
    QStringList rest = args;
    // removeAll drops every occurrence, so --tls counts wherever it stands and however often it is
    // given.
    rest.removeAll(QStringLiteral("--tls"));
    return rest;
}

}  // namespace

QString DesktopArgumentsError(const QStringList& all) {
    const QStringList args = CasterArguments(all);
    // With fewer than two arguments no port was given; the host is never checked.
    if (args.size() < 2) return {};
    bool ok = false;
    // Base 10 only: "2102" passes, while "0x10", "0" and "70000" are refused.
    const qlonglong port = args[1].toLongLong(&ok, 10);
    if (!ok || port < 1 || port > 65535)
        return QStringLiteral("bad value for PORT (1-65535): '%1'").arg(args[1]);
    return {};
}

bool RunDesktop(CCorvaneApp& app, const QStringList& args, SettingsStore& store,
                const std::function<void(CCorvaneApp&)>& mainPhase) {
    std::vector<std::string> narrow;
    for (const QString& a : CasterArguments(args)) narrow.push_back(a.toLocal8Bit().toStdString());
    // This is read from the full list, because the narrowed list no longer contains --tls.
    app.registry.configs[kBuiltinSlot].tls = args.contains(QStringLiteral("--tls"));
    bool signedIn = false;
    app.Run(
        narrow, store,
        [&signedIn](CCorvaneApp& a) {
            CNtripLoginDlg login(a);
            login.setWindowIcon(resources::AppIcon());
            // Run does not report the sign-in's outcome, so it is recorded here by reference.
            signedIn = login.exec() == QDialog::Accepted;
            return signedIn;
        },
        mainPhase);
    return signedIn;
}

}  // namespace corvane
