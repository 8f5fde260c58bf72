#pragma once

#include <QList>
#include <QWidget>

class QLineEdit;
class QLText;
class QVBoxLayout;

// The search panel of the full orbit view: up to five hit rows (names), "Nothing by that name." when a
// query finds nothing, and the field. The view owns the query and the hits; the panel shows them.
class OrbitSearchPanel final : public QWidget {
    Q_OBJECT
public:
    explicit OrbitSearchPanel(QWidget* parent = nullptr);

    // The hits as (graph index, name), the first five of them shown; `nothing`: the query found none.
    void setHits(const QList<std::pair<int, QString>>& hits, bool nothing);
    [[nodiscard]] QLineEdit* field() const { return field_; }
    [[nodiscard]] QList<QWidget*> rows() const { return rows_; }
    [[nodiscard]] bool showsNothing() const;

    static constexpr int shownRows = 5;

Q_SIGNALS:
    void queryEdited(const QString& query);
    void submitted();
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* rowsLayout_;
    QList<QWidget*> rows_;
    QLText* nothing_;
    QLineEdit* field_;
};
