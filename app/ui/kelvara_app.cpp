#include "ui/kelvara_app.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvara::ui {

KelvaraApp::KelvaraApp(QWidget *parent)
    : QWidget(parent)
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
