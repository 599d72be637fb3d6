#include "ui/kelvara_app.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvara::ui {

KelvaraApp::KelvaraApp(AppServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Kelvara"), this);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(28);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
}

} // namespace kelvara::ui
