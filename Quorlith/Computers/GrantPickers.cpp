#include "Quorlith/Computers/GrantPickers.h"

#include "Quorlith/Stores/Computers/DeskModel.h"

#include <QDir>
#include <QFileDialog>

namespace GrantPickers {

void addFolder(DeskModel& desk, QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Your bots can read and write only inside folders you allow. You can take "
                                              "any of them back in Computer, This Mac."));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Allow"));
    dialog.setDirectory(QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    desk.grantFolder(dialog.selectedFiles().constFirst());
}

void addApps(DeskModel& desk, QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Your bots can open and use only the apps you allow. You can take any of "
                                              "them back in Computer, This Mac."));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("Applications (*.desktop)"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Allow"));
    dialog.setDirectory(QStringLiteral("/usr/share/applications"));
    if (dialog.exec() != QDialog::Accepted) return;
    desk.grantApps(dialog.selectedFiles());
}

}
