#pragma once
// The main window: the parameter dialog and, beyond its right edge, the
// register console. Its handlers live beside the subsystem they belong to
// (setup/ for the parameters, console/ for the console).

#include "serial/link.h"
#include "setup/param_state.h"
#include "widgets/click_label_qt.h"
#include "widgets/drop_down_list_qt.h"
#include "widgets/labeled_edit_qt.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace qvlk {

class TForm2;
class TForm3;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Lays out every control, then runs FormCreate (which opens port 1).
    explicit TForm1(SerialLink& link, QWidget* parent = nullptr);

    // The help window and the chip control panel are created after the main
    // window; the start-up hands them over once they exist.
    void attachWindows(TForm2* helpWindow, TForm3* panel);
    // Or the start-up builds them later and leaves how here: the first handler
    // that needs one of them before then has both built at once.
    void deferWindows(std::function<void()> build);
    TForm2* helpWindow();
    TForm3* panel();

    SerialLink& link() { return link_; }
    ParameterState& params() { return params_; }
    const ParameterState& params() const { return params_; }

    // The positions the nine option lists have selected now.
    Positions selectedPositions() const;
    DropDownList* listFor(OptionList list) const;

    // Lifecycle.
    void FormCreate();
    void FormShow();
    void FormClose();

    // Frequency entry and band selection.
    void LabeledEdit1Exit();
    void ComboBox1Select();

    // Write, Read and Default.
    void Button1Click();
    void Button2Click();
    void Button4Click();

    // Language switching and the Help button.
    void Label3Click();
    void Label5Click();
    void Button3Click();

    // Register console (console/tform1_console_qt.cpp).
    void Button5Click();
    void ComboBox6Select();
    void Button6Click();
    void Button7Click();
    void Button8Click();

    // Directly on the window.
    QLabel* Label8;
    ClickLabel* Label3;
    ClickLabel* Label5;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox6;
    QGroupBox* GroupBox2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button4;
    QPushButton* Button3;
    QGroupBox* GroupBox3;
    QGroupBox* GroupBox4;

    // GroupBox1: band, frequency, crystal load.
    QLabel* Label1;
    DropDownList* ComboBox1;
    LabeledEdit* LabeledEdit1;
    QLabel* Label7;
    QLabel* Label2;
    DropDownList* ComboBox2;

    // GroupBox6: deviation, power level, receiver bandwidth.
    QLabel* Label9;
    DropDownList* ComboBox8;
    QLabel* Label10;
    DropDownList* ComboBox9;
    QLabel* Label4;
    DropDownList* ComboBox4;

    // GroupBox2: the module's communication format.
    DropDownList* ComboBox3;
    DropDownList* ComboBox7;
    DropDownList* ComboBox10;
    DropDownList* ComboBox11;

    // GroupBox3: register console.
    DropDownList* ComboBox5;
    QLineEdit* Edit1;
    QPushButton* Button5;
    DropDownList* ComboBox6;
    QLineEdit* Edit2;
    QPushButton* Button6;
    QPushButton* Button8;
    QLineEdit* Edit3;
    QPushButton* Button7;

    // GroupBox4: the receiver chip's console, without behaviour.
    DropDownList* ComboBox12;
    QLineEdit* Edit4;
    QPushButton* Button9;
    DropDownList* ComboBox13;
    QLineEdit* Edit5;
    QPushButton* Button10;
    QPushButton* Button11;
    QLineEdit* Edit6;
    QPushButton* Button12;

signals:
    // The main window has closed: the program ends.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void buildConsoles();
    void setFocusOrder();
    void connectHandlers();
    void buildDeferredWindows();

    SerialLink& link_;
    ParameterState params_;
    TForm2* helpWindow_ = nullptr;
    TForm3* panel_ = nullptr;
    std::function<void()> buildWindows_;
};

} // namespace qvlk
