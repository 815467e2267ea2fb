#pragma once
#include "ModalDriver.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

// A window with one control between two plain edits, so the focus can enter and leave it.
template <typename Control>
struct ControlHost {
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    Control *control = new Control(&window);
    QLineEdit *after = new QLineEdit(&window);

    ControlHost()
    {
        control->setObjectName(QStringLiteral("control"));
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(control);
        layout->addWidget(after);
    }

    bool Focus() { return qv5test::FocusIn(&window, control); }
};
