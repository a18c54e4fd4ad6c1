/*
 * Shows the entries of a variable table in a QTreeView, with the name in column 0 and the value or
 * expression in column 1. CVariableListModel holds the sorted entries and formats a cell when the
 * view asks for it. CMyListCtrl sets up the view and translates its selection and header into row
 * numbers, names and widths. Rebuild brings the model up to date with the table, and RemoveRow
 * takes out one row ahead of that.
 */
#include "ui/MyLCtrl.h"

#include <algorithm>

#include <QHeaderView>

#include "store/var.h"

namespace {

// Column 1's heading and alignment per display format.
struct ValueColumn {
    const char* pszHeader;
    Qt::Alignment alignment;
};
// Indexed by the display format, which Rebuild clamps to 0 to 3; another format needs an entry
// here and a wider clamp.
const ValueColumn s_valueColumns[] = {
    {"値（10進)", Qt::AlignRight | Qt::AlignVCenter},
    {"値（16進）", Qt::AlignRight | Qt::AlignVCenter},
    {"値（2進）", Qt::AlignRight | Qt::AlignVCenter},
    {"式", Qt::AlignLeft | Qt::AlignVCenter},
};

} // namespace

CVariableListModel::CVariableListModel(QObject* pParent) : QAbstractTableModel(pParent) {}

void CVariableListModel::Rebuild(CVariableTable& table, int nFormat)
{
    int nClamped = std::clamp(nFormat, 0, 3);
    // Refreshing in place keeps the view's selection, which a model reset drops. A new format
    // takes the reset, because dataChanged does not cover the heading of column 1. A format of 7
    // is clamped to 3, so asking for it again still counts as unchanged.
    if (&table == m_pTable && table.GetMembershipVersion() == m_nMembership && nClamped == m_nFormat) {
        // The same rows in the same order; values and kinds are read afresh.
        if (!m_rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    beginResetModel();
    m_nFormat = nClamped;
    m_rows = table.GetSortedEntries();
    m_pTable = &table;
    m_nMembership = table.GetMembershipVersion();
    endResetModel();
}

// Drops the row from the model only; the table is not touched here. A row out of range is ignored.
void CVariableListModel::RemoveRow(int nRow)
{
    if (nRow < 0 || nRow >= rowCount()) return;
    beginRemoveRows(QModelIndex(), nRow, nRow);
    m_rows.erase(m_rows.begin() + nRow);
    m_pTable = nullptr; // the next rebuild reads the table again
    endRemoveRows();
}

// A valid parent is a row of this flat list and has no children; without the 0 the tree view would
// find the whole list again under each row.
int CVariableListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CVariableListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant CVariableListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& [name, variable] = m_rows[static_cast<std::size_t>(index.row())];
    if (index.column() == 0) {
        if (role == Qt::DisplayRole) return QString::fromStdString(name);
        if (role == Qt::DecorationRole) {
            // The kind is the index into m_images; one outside it leaves the row without an icon.
            int kind = variable->GetKind();
            if (kind >= 0 && kind < m_images.size()) return m_images[kind];
        }
        return {};
    }
    // Formatted at each request, so dataChanged alone is enough to show a changed value.
    if (role == Qt::DisplayRole) return QString::fromStdString(variable->Format(m_nFormat));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(s_valueColumns[m_nFormat].alignment);
    return {};
}

QVariant CVariableListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        if (section == 0) return QString::fromUtf8("変数名");
        if (section == 1) return QString::fromUtf8(s_valueColumns[m_nFormat].pszHeader);
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == 1 ? s_valueColumns[m_nFormat].alignment
                                                : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

void CMyListCtrl::Attach(QTreeView* pView)
{
    m_pView = pView;
    pView->setModel(&m_model);
    pView->setRootIsDecorated(false);
    pView->setItemsExpandable(false);
    pView->setUniformRowHeights(true);
    pView->setSelectionMode(QAbstractItemView::SingleSelection);
    pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The order comes from GetSortedEntries, so the view must not sort.
    pView->setSortingEnabled(false);
    QHeaderView* header = pView->header();
    // Has to follow setSortingEnabled(false), which also makes the header sections unclickable.
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
}

// Gives the topmost selected row, or -1 when there is no selection or no view yet.
int CMyListCtrl::GetSelectedIndex() const
{
    if (m_pView == nullptr || m_pView->selectionModel() == nullptr) return -1;
    int best = -1;
    for (const QModelIndex& index : m_pView->selectionModel()->selectedRows())
        if (best < 0 || index.row() < best) best = index.row();
    return best;
}

QString CMyListCtrl::GetItemText(int nRow) const
{
    if (nRow < 0 || nRow >= m_model.rowCount()) return {};
    return QString::fromStdString(m_model.GetName(nRow));
}

int CMyListCtrl::GetColumnWidth(int nColumn) const
{
    if (m_pView == nullptr || nColumn < 0 || nColumn >= m_model.columnCount()) return -1;
    return m_pView->header()->sectionSize(nColumn);
}

// Attach must have run before this, as the header belongs to the view.
void CMyListCtrl::SetColumnWidth(int nColumn, int nWidth) { m_pView->header()->resizeSection(nColumn, nWidth); }
