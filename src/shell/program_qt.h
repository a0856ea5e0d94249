#pragma once
// Start-up and shutdown: title, the three windows in order, the port opened
// while the main window is created, and the end of the program when it closes.
// The two hidden windows are built right after the main window's first paint,
// so that nobody waits for them to see it; whatever needs one of them sooner
// has them built on the spot.

#include "console/tform3_qt.h"
#include "serial/link.h"
#include "shell/tform1_qt.h"
#include "shell/tform2_qt.h"

#include <memory>

namespace qvlk {

class Program {
public:
    // Sets the application title, then creates TForm1, whose creation opens
    // the port. Needs a QApplication.
    explicit Program(SerialLink& link);
    ~Program();

    // Shows the main window; its first show sets up the frequency word. Once
    // it has painted, the event loop creates TForm2 and TForm3, hidden.
    void show();

    TForm1& form1() { return *form1_; }
    TForm2& form2();
    TForm3& form3();
    // Whether TForm2 and TForm3 exist yet.
    bool windowsBuilt() const { return form2_ != nullptr; }

private:
    void buildWindows();

    SerialLink& link_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
};

// The whole program: application object, fonts, the serial link with its
// 20 ms delay unit, start-up, the event loop. Returns the exit status.
int runProgram(int argc, char** argv);

} // namespace qvlk
