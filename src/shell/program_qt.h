#pragma once
// Start-up and shutdown: title, the three windows in order, the port opened
// while the main window is created, and the end of the program when it closes.

#include "console/tform3_qt.h"
#include "serial/link.h"
#include "shell/tform1_qt.h"
#include "shell/tform2_qt.h"

#include <memory>

namespace qvlk {

class Program {
public:
    // Sets the application title, then creates TForm1 (whose creation opens
    // the port), TForm2 and TForm3, the last two hidden. Needs a QApplication.
    explicit Program(SerialLink& link);
    ~Program();

    // Shows the main window; its first show sets up the frequency word.
    void show();

    TForm1& form1() { return *form1_; }
    TForm2& form2() { return *form2_; }
    TForm3& form3() { return *form3_; }

private:
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
};

// The whole program: application object, fonts, the serial link with its
// 20 ms delay unit, start-up, the event loop. Returns the exit status.
int runProgram(int argc, char** argv);

} // namespace qvlk
