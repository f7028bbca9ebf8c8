/*
 * Gives menu captions their access keys, converting between Qt's strings and the shared code that
 * picks the letters. Each menu is handled separately, so two menus may use the same letter.
 */
#include "accesskeys.h"

#include "app/common/accesskeys.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QMenuBar>

#include <string>
#include <vector>

namespace {

void assignLevel(const QList<QAction*>& actions) {
    QList<QAction*> named;
    QStringList captions;
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        // Both lists skip separators and grow together, so one index fits both. The shared
        // function must return one caption for each it receives.
        named << action;
        captions << action->text();
    }
    const QStringList keyed = withAccessKeys(captions);
    for (qsizetype i = 0; i < named.size(); ++i) {
        named[i]->setText(keyed[i]);
        if (QMenu* menu = named[i]->menu())
            assignLevel(menu->actions());
    }
}

} // namespace

QStringList withAccessKeys(const QStringList& captions) {
    std::vector<std::u16string> plain;
    for (const QString& caption : captions)
        plain.push_back(caption.toStdU16String());
    QStringList result;
    for (const std::u16string& keyed : appshell::withAccessKeys(plain))
        result << QString::fromStdU16String(keyed);
    return result;
}

void assignAccessKeys(QMenuBar* menuBar) {
    assignLevel(menuBar->actions());
}
