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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> fill_;
};

} // namespace corvantis
