/*
 * Builds the about box from the dialog template named about and fixes it at the template's size.
 * It puts the application icon into each label whose object name begins with picture, writes the
 * version line into control 1004 and makes control 1 accept the dialog.
 */
#include "ui/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "app/desk_resources.h"
#include "app/dialog_template.h"
#include "app/template_dialog.h"
#include "corvane_version.h"

namespace corvane {

// Each number is padded to two digits, so a 1 is written as 01.
QString CAboutDlg::VersionLine() {
    return QString::asprintf("Corvane, %s %02d.%02d.%02d", "버전", kVersionMajor, kVersionMinor,
                             kVersionPatch);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    const TemplateControls controls =
        BuildFromTemplate(this, LoadDialogTemplate(QStringLiteral("about")));
    setFixedSize(size());
    for (QWidget* w : controls.All()) {
        auto* picture = qobject_cast<QLabel*>(w);
        if (picture && w->objectName().startsWith(QLatin1String("picture"))) {
            picture->setPixmap(resources::AppIcon().pixmap(w->size()));
            picture->setAlignment(Qt::AlignCenter);
        }
    }
    // The label stays null if the template has no control 1004; VersionLabel() hands out this
    // pointer.
    version_ = controls.As<QLabel>(1004);
    if (version_) version_->setText(VersionLine());
    if (auto* ok = controls.As<QPushButton>(1))
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace corvane
