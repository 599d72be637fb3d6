/*
 * Moves colorId to the front, once: {3, 5, 7} with 5 gives {5, 3, 7}.
 */
#include "ui/shared/recent_colors.h"

namespace kelvara::ui {

QList<int> recentAfterAdd(const QList<int> &recent, int colorId)
{
    QList<int> next{colorId};
    for (int id : recent)
        if (id != colorId)
            next.append(id);
    return next;
}

} // namespace kelvara::ui
