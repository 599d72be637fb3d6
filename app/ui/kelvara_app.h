#pragma once

#include <QWidget>

namespace kelvara::ui {

// The root view of the application.
class KelvaraApp : public QWidget
{
    Q_OBJECT
public:
    explicit KelvaraApp(QWidget *parent = nullptr);
};

} // namespace kelvara::ui
