#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class QToolButton;

namespace corvantis {

class ColourPanel;

// The recorder's one window, as the learner sees it: two large buttons
// "Record" and "Say", a column with pause, quick save and an option box,
// and around them the coloured area that shows what the recorder is doing.
//
// It holds the controls, lays them out for its size and tells what happens
// to it through its signals; what that means is the program's business.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow();

    ColourPanel& mainPanel() { return *mainPanel_; }
    ColourPanel& pausePanel() { return *pausePanel_; }
    QPushButton& recordButton() { return *recordButton_; }
    QPushButton& sayButton() { return *sayButton_; }
    QToolButton& pauseButton() { return *pauseButton_; }
    QToolButton& quickSaveButton() { return *quickSaveButton_; }
    QCheckBox& rightButtonCheckBox() { return *rightButtonCheckBox_; }
    QCheckBox& middleButtonCheckBox() { return *middleButtonCheckBox_; }

    // Places the panels and sizes the buttons for the present client size,
    // as on every resize.
    void layOutControls();

signals:
    void activated();
    void deactivated();
    void shown();
    void restoredFromMinimised();
    // The window's menu is asked for (right button, menu key) at a place.
    void menuRequested(const QPoint& globalPosition);
    // The quick-save button's own menu is asked for.
    void saveButtonMenuRequested(const QPoint& globalPosition);
    // A button pressed on the bare coloured area beside the buttons (or on a
    // disabled speed button drawn on it).
    void colouredAreaPressed(Qt::MouseButton button);
    // A button pressed on the enabled quick-save button.
    void saveButtonPressed(Qt::MouseButton button);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void applyMinimumOuterSize();

    QWidget* formPanel_ = nullptr;
    ColourPanel* mainPanel_ = nullptr;
    QWidget* buttonsPanel_ = nullptr;
    QWidget* recordPanel_ = nullptr;
    QPushButton* recordButton_ = nullptr;
    QWidget* sayPanel_ = nullptr;
    QPushButton* sayButton_ = nullptr;
    ColourPanel* pausePanel_ = nullptr;
    QToolButton* pauseButton_ = nullptr;
    QToolButton* quickSaveButton_ = nullptr;
    QCheckBox* rightButtonCheckBox_ = nullptr;
    QCheckBox* middleButtonCheckBox_ = nullptr;
};

} // namespace corvantis
