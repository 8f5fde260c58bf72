#pragma once

#include <QDialog>
#include <QString>

// "Which AI runs where": the routing editor over a page, with its own "Done" (Return too). The pages
// that offer it name it (`name` + "Sheet", its button `name` + "Done") so each can be found apart.
class RoutingSheet final : public QDialog {
    Q_OBJECT
public:
    // `editor`: the routing route's page (none: the sheet holds only its "Done").
    RoutingSheet(QWidget* editor, const QString& name, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
