#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace corvantis {

// A panel that fills itself with one colour, or shows what lies beneath it
// while it has none.
//
// The colour is painted here rather than set in the palette: a palette change
// reaches every control on the panel, and each new palette makes the style
// draw and cache those controls afresh, which over a lesson's thousands of
// colour changes would fill Qt's pixmap cache with drawings never used again.
class ColourPanel : public QWidget {
    Q_OBJECT
public:
    explicit ColourPanel(QWidget* parent = nullptr) : QWidget(parent) {}

    void fillWith(const QColor& colour);
    void showWhatLiesBeneath();
    // The colour filled in, if any.
    std::optional<QColor> fill() const { return fill_; }

    // What the colour means, in words: the accessible name and description,
    // and the tooltip over the panel and the bare panels on it. The tooltip
    // is shown here, not kept as the panel's toolTip(): that is the hint
    // that translation files write and read, and a state is none of theirs.
    void setStateWords(const QString& name, const QString& description);
    QString stateDescription() const { return stateDescription_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> fill_;
    QString stateDescription_;
};

} // namespace corvantis
