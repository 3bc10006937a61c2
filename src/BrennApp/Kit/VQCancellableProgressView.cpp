/*
 * Builds a task row's progress view in code. loadFromXib() creates the parts as children of the
 * view, which therefore owns them, arranges them in a grid and registers them through the setters,
 * so that callers reach them through the getters.
 */
#include "VQCancellableProgressView.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QGridLayout>
#include <QIcon>
#include <QStyle>
#include <QToolButton>

VQCancellableProgressView::VQCancellableProgressView(QWidget* parent)
    : QWidget(parent)
{ }

VQCancellableProgressView* VQCancellableProgressView::loadFromXib(QWidget* parent)
{
    auto* view = new VQCancellableProgressView(parent);
    auto* grid = new QGridLayout(view);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);

    auto* primary = new QLabel(view);
    // Plain text keeps Qt from interpreting a text that looks like markup, such as a file name
    // with angle brackets.
    primary->setTextFormat(Qt::PlainText);
    auto* bar = new QProgressBar(view);
    bar->setTextVisible(false);
    bar->setMaximumHeight(8);
    // Whoever drives the bar must scale to this range: a quarter done is 250.
    bar->setRange(0, 1000);
    auto* secondary = new QLabel(view);
    secondary->setTextFormat(Qt::PlainText);
    QFont small = secondary->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    secondary->setFont(small);
    secondary->setForegroundRole(QPalette::PlaceholderText);

    auto* cancel = new QToolButton(view);
    cancel->setAutoRaise(true);
    cancel->setIcon(QIcon::fromTheme(QStringLiteral("process-stop"),
                                     view->style()->standardIcon(QStyle::SP_BrowserStop)));
    const QString cancelText = localized(QString::fromLatin1(cancelKey));
    cancel->setToolTip(cancelText);
    cancel->setAccessibleName(cancelText);

    grid->addWidget(primary, 0, 0);
    grid->addWidget(bar, 1, 0);
    grid->addWidget(secondary, 2, 0);
    // The button spans all three rows beside the texts and bar, while the stretch on column 0
    // gives them the spare width.
    grid->addWidget(cancel, 0, 1, 3, 1, Qt::AlignVCenter);
    grid->setColumnStretch(0, 1);

    view->setPrimaryTextField(primary);
    view->setProgressIndicator(bar);
    view->setSecondaryTextField(secondary);
    view->setCancelButton(cancel);
    return view;
}
