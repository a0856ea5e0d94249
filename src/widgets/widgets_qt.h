#pragma once
// What the windows build their controls with: UTF-8 texts handed to Qt, and
// controls named and placed as designed.

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string_view>

namespace qvlk {

inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Any range of UTF-8 texts as Qt's list of texts.
template <class Texts>
QStringList qsl(const Texts& texts)
{
    QStringList list;
    for (const auto& text : texts)
        list << qs(text);
    return list;
}

inline std::string textOf(const QLineEdit* edit) { return edit->text().toStdString(); }

template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

inline QPushButton* placedButton(QWidget* parent, const char* name, const char* text, int x, int y, int w = 75,
                                 int h = 25)
{
    auto* b = named(new QPushButton(QString::fromUtf8(text), parent), name);
    b->setGeometry(x, y, w, h);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setAutoDefault(true); // Enter presses the focused button, as Space does
    return b;
}

inline QLineEdit* placedEdit(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h = 21)
{
    auto* e = named(new QLineEdit(QString::fromUtf8(text), parent), name);
    e->setGeometry(x, y, w, h);
    return e;
}

// Shows a window that may be hidden or behind others, in front and active.
inline void bringToFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace qvlk
