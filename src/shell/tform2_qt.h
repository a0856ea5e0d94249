#pragma once
// The help window: a free-text memo filling the window. Created hidden at
// start-up; the Help button shows it. Closing it only hides it, so what the
// operator typed stays until the program ends. No language switch touches it.

#include <QPlainTextEdit>
#include <QWidget>

namespace qvlk {

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1;
};

} // namespace qvlk
