#pragma once

#include <QWidget>

namespace kelvara {
class AppServices;
}

namespace kelvara::ui {

// The root view of the application, over the service graph of the run.
class KelvaraApp : public QWidget
{
    Q_OBJECT
public:
    explicit KelvaraApp(AppServices &services, QWidget *parent = nullptr);

private:
    AppServices &m_services;
};

} // namespace kelvara::ui
