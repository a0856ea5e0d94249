#include "widgets/boxes_qt.h"

#include "platform/app_title.h"
#include "platform/conversions.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qvlk {

namespace {

// The frequency question separates its two lines with LF followed by CR; a
// label would show that as two breaks, so both two-character breaks become one.
QString displayText(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool pair =
            i + 1 < text.size() && ((c == '\n' && text[i + 1] == '\r') || (c == '\r' && text[i + 1] == '\n'));
        if (pair) {
            shown += '\n';
            ++i;
        } else {
            shown += c;
        }
    }
    return QString::fromStdString(shown);
}

void prepare(QMessageBox& box, QMessageBox::Icon icon, const std::string& caption, const std::string& text)
{
    box.setIcon(icon);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
}

// A box with one "OK" that Enter and Esc both answer.
void showWithOk(QWidget* parent, QMessageBox::Icon icon, const std::string& caption, const std::string& text)
{
    QMessageBox box(parent);
    prepare(box, icon, caption, text);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace

void QtBoxes::error(const std::string& text)
{
    showWithOk(QApplication::activeWindow(), QMessageBox::Critical, "Error", text);
}

bool QtBoxes::confirm(const std::string& text)
{
    QMessageBox box(QApplication::activeWindow());
    prepare(box, QMessageBox::Question, "Confirm", text);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void QtBoxes::message(const std::string& text)
{
    showWithOk(QApplication::activeWindow(), QMessageBox::NoIcon, appTitle(), text);
}

void QtBoxes::errorReport(const std::string& message)
{
    showWithOk(QApplication::activeWindow(), QMessageBox::Critical, appTitle(), errorReportText(message));
}

void QtBoxes::portMessage(const std::string& text)
{
    // Shown before any window exists, so it has no owner. Its title bar stays
    // empty: given no title at all, the X11 platform would show the program's
    // file name there instead.
    showWithOk(nullptr, QMessageBox::NoIcon, std::string(" "), text);
}

Boxes& realBoxes()
{
    static QtBoxes boxes;
    return boxes;
}

} // namespace qvlk
