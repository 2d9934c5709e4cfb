#pragma once
// The free area of a page, kept in two decompositions of the same area: one
// cut into columns, one into rows.
#include <utility>
#include <vector>

#include "layout/lo_types.h"

class SLOFreeSpace {
public:
    // Both lists become r alone, when r has a width and a height.
    void Reset(const SLORect& r);
    void Subtract(const SLORect& r);
    // The first rectangle in reading order (the list is sorted); all zero when empty.
    SLORect FrontRow();
    SLORect FrontColumn();
    bool IsFree() const { return !m_rows.empty(); }
    // Puts saved lists back as they were (a host restoring a page's state).
    void Assign(std::vector<SLORect> columns, std::vector<SLORect> rows)
    {
        m_columns = std::move(columns);
        m_rows = std::move(rows);
    }
    const std::vector<SLORect>& Rows() const { return m_rows; }
    const std::vector<SLORect>& Columns() const { return m_columns; }

private:
    std::vector<SLORect> m_columns;
    std::vector<SLORect> m_rows;
};
