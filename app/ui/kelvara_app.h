#pragma once

#include <QWidget>

namespace kelvara {
class Providers;
}

namespace kelvara::ui {

// The root view of the application, over the provider hub of the run (and through it the
// service graph); it hands the hub on to every page it makes.
class KelvaraApp : public QWidget
{
    Q_OBJECT
public:
    explicit KelvaraApp(Providers &providers, QWidget *parent = nullptr);

private:
    Providers &m_providers;
};

} // namespace kelvara::ui
