/*
 * Builds the two pickers through which the user grants a folder or apps. Each function sets up a
 * dialog, ties its answer to the desk model, opens it and returns at once, so the grant happens
 * later, from the event loop. Cancelling grants nothing, since filesSelected comes only when the
 * dialog is accepted.
 */
#include "Quorlith/Computers/GrantPickers.h"

#include "Quorlith/Stores/Computers/DeskModel.h"

#include <QDir>
#include <QFileDialog>

namespace GrantPickers {

// The pickers answer in a slot tied to the desk model: a model gone meanwhile (a sign-out while the
// picker shows) receives nothing, and the picker goes with the widget it was opened over.
QFileDialog* addFolder(DeskModel& desk, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, QStringLiteral("Your bots can read and write only inside folders you allow. You can take "
                                                          "any of them back in Computer, This Mac."));
    dialog->setObjectName(QStringLiteral("grant.folderPicker"));
    // The dialog deletes itself once closed, so the returned pointer is good only while it is
    // open; a caller that keeps it longer needs a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Allow"));
    dialog->setDirectory(QDir::homePath());
    QObject::connect(dialog, &QFileDialog::filesSelected, &desk, [desk = &desk](const QStringList& chosen) {
        // Directory mode yields a single folder, so the first entry is the whole answer.
        if (!chosen.isEmpty()) desk->grantFolder(chosen.constFirst());
    });
    dialog->open();
    return dialog;
}

QFileDialog* addApps(DeskModel& desk, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, QStringLiteral("Your bots can open and use only the apps you allow. You can take any of "
                                                          "them back in Computer, This Mac."));
    dialog->setObjectName(QStringLiteral("grant.appsPicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Several entries can be chosen at once, and the whole list goes to the model in one call.
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("Applications (*.desktop)"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Allow"));
    dialog->setDirectory(QStringLiteral("/usr/share/applications"));
    QObject::connect(dialog, &QFileDialog::filesSelected, &desk, [desk = &desk](const QStringList& chosen) {
        if (!chosen.isEmpty()) desk->grantApps(chosen);
    });
    dialog->open();
    return dialog;
}

}
