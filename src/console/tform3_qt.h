#pragma once
// The chip control panel. Created hidden at start-up; the console shows it.

#include <QWidget>

namespace qvlk {

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
};

} // namespace qvlk
