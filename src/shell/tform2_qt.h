#pragma once
// The help window. Created hidden at start-up; the Help button shows it.

#include <QWidget>

namespace qvlk {

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
};

} // namespace qvlk
