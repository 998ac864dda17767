#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

namespace corvantis {

// A framed, titled column of radio buttons that acts as one control: a list
// of items and the index of the selected one (-1 for none). Its buttons are
// its own parts, not components of the window, so a translation reaches them
// only through the group's items.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget* parent = nullptr);

    QStringList items() const;
    // Replaces the items; the selection is cleared.
    void setItems(const QStringList& items);
    int count() const;
    // Gives item index a new text; the selection stays.
    void setItemText(int index, const QString& text);

    int currentIndex() const;
    // Selects item index; -1, or an index out of range, selects none.
    void setCurrentIndex(int index);

signals:
    void currentIndexChanged(int index);

private:
    QVBoxLayout* layout_;
    QButtonGroup* buttons_;
    QList<QRadioButton*> radios_;
};

} // namespace corvantis
