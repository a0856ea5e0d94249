#pragma once
// The chip control panel. Created hidden at start-up; the console shows it.
// It owns the register image for the whole run; every showing reads it again.

#include "chip/chip_image.h"
#include "serial/frames.h"
#include "serial/link.h"
#include "widgets/drop_down_list_qt.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <array>

namespace qvlk {

class TForm3 : public QWidget {
    Q_OBJECT
public:
    // draws: the program's one generator, drawn from by the restore only.
    TForm3(SerialLink& link, RestoreDraws& draws, QWidget* parent = nullptr);

    const ChipImage& image() const { return image_; }

    void FormShow();
    void Button4Click(); // read all
    void Button5Click(); // write all
    void Button6Click(); // restore
    void Button3Click(); // status

    QGroupBox* GroupBox1;
    DropDownList* ComboBox1; // band
    DropDownList* ComboBox2; // clock output
    DropDownList* ComboBox3; // load capacitance
    DropDownList* ComboBox4; // deviation
    DropDownList* ComboBox5; // output power
    DropDownList* ComboBox6; // low-voltage threshold
    DropDownList* ComboBox7; // key debounce
    // CheckBox1 ... CheckBox21 at index 1 ... 21; index 0 is unused.
    std::array<QCheckBox*, 22> CheckBox{};
    QLineEdit* Edit1; // frequency
    QLineEdit* Edit2; // bit rate
    QLineEdit* Edit3; // wake-up R
    QLineEdit* Edit4; // wake-up M, or the status
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void connectHandlers();
    void showFields(const ChipFields& fields);
    ChipFields writtenFields() const;

    SerialLink& link_;
    RestoreDraws& draws_;
    ChipImage image_{};
};

} // namespace qvlk
