/*
 * Builds a view holding one centred, word-wrapped label and hands it to the base controller. The
 * label itself keeps the title, so reading and changing the title go through it, and the status is
 * set to the same text each time.
 */
#include "ZVPlaceholderController.h"

#include "ZVView.h"

#include <QLabel>
#include <QVBoxLayout>

ZVPlaceholderController::ZVPlaceholderController(const QString &title, QObject *parent)
    : ZVController(parent)
{
    auto *view = new ZVView;
    auto *layout = new QVBoxLayout(view);
    _titleLabel = new QLabel(title, view);
    _titleLabel->setAlignment(Qt::AlignCenter);
    _titleLabel->setWordWrap(true);
    _titleLabel->setStyleSheet(QStringLiteral("color: rgb(150, 150, 150);"));
    QFont font = _titleLabel->font();
    font.setPixelSize(18);
    font.setBold(true);
    _titleLabel->setFont(font);
    layout->addWidget(_titleLabel);
    setView(view);
    setStatus(title);
    awakeFromNib();
}

QString ZVPlaceholderController::title() const
{
    return _titleLabel->text();
}

void ZVPlaceholderController::setTitle(const QString &title)
{
    _titleLabel->setText(title);
    setStatus(title);
}
