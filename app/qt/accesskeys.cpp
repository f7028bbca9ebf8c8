#include "accesskeys.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

// The character after a single "&", if the caption has one.
QChar markedKey(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return caption[i + 1].toUpper();
        ++i;
    }
    return {};
}

void assignLevel(const QList<QAction*>& actions) {
    QList<QAction*> named;
    QStringList captions;
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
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
    QList<QChar> taken;
    QStringList result;
    for (const QString& caption : captions) {
        if (const QChar key = markedKey(caption); !key.isNull()) {
            taken << key;
            result << caption;
            continue;
        }
        QString keyed = caption;
        const auto free = std::find_if(caption.begin(), caption.end(), [&](QChar c) {
            return c.isLetterOrNumber() && !taken.contains(c.toUpper());
        });
        if (free != caption.end()) {
            taken << free->toUpper();
            keyed.insert(free - caption.begin(), u'&');
        }
        result << keyed;
    }
    return result;
}

void assignAccessKeys(QMenuBar* menuBar) {
    assignLevel(menuBar->actions());
}
