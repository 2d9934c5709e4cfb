/*
 * Keeps the free area as two rectangle lists, one of columns and one of rows. Subtract cuts a
 * rectangle out of both lists, and each Front call sorts one list into reading order and returns
 * its head.
 */
#include "layout/lo_freespace.h"

#include <algorithm>

namespace {

template <class Cut>
void SubtractAll(std::vector<SLORect>& list, const SLORect& r, Cut cut)
{
    std::vector<SLORect> out;
    out.reserve(list.size() + 4);
    for (const SLORect& a : list)
        cut(a, r, out);
    list.swap(out);
}

SLORect Front(std::vector<SLORect>& list)
{
    if (list.empty())
        return SLORect{};
    std::stable_sort(list.begin(), list.end(), LOReadingBefore);
    return list.front();
}

}  // namespace

void SLOFreeSpace::Reset(const SLORect& r)
{
    // An empty rectangle leaves both lists holding their old contents; they are not emptied.
    if (r.w <= 0 || r.h <= 0)  // an inverted rectangle holds no space either
        return;
    m_columns.assign(1, r);
    m_rows.assign(1, r);
}

void SLOFreeSpace::Subtract(const SLORect& r)
{
    SubtractAll(m_columns, r, LOSubtractColumns);
    SubtractAll(m_rows, r, LOSubtractRows);
}

SLORect SLOFreeSpace::FrontRow()
{
    return Front(m_rows);
}

SLORect SLOFreeSpace::FrontColumn()
{
    return Front(m_columns);
}
