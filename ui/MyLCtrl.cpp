#include "ui/MyLCtrl.h"

#include <algorithm>

#include <QHeaderView>
#include <QScrollBar>

#include "store/names.h"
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
    if (&table == m_pTable && !m_bResetNext && table.GetMembershipVersion() == m_nMembership &&
        nClamped == m_nFormat) {
        // The same rows in the same order; values and kinds are read afresh.
        if (!m_rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    beginResetModel();
    m_nFormat = nClamped;
    m_rows = table.GetSortedEntries();
    m_pTable = &table;
    m_nMembership = table.GetMembershipVersion();
    m_bResetNext = false;
    endResetModel();
}

void CVariableListModel::RemoveRow(int nRow, const CVariableTable& table)
{
    if (nRow < 0 || nRow >= rowCount()) return;
    beginRemoveRows(QModelIndex(), nRow, nRow);
    m_rows.erase(m_rows.begin() + nRow);
    if (&table == m_pTable) m_nMembership = table.GetMembershipVersion();
    m_bResetNext = true; // the next rebuild reads the table again
    endRemoveRows();
}

bool CVariableListModel::RowsAreCurrent() const
{
    return m_pTable != nullptr && m_pTable->GetMembershipVersion() == m_nMembership;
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
        if (role == Qt::DecorationRole && RowsAreCurrent()) {
            int kind = variable->GetKind();
            if (kind >= 0 && kind < m_images.size()) return m_images[kind];
        }
        return {};
    }
    if (role == Qt::DisplayRole)
        return RowsAreCurrent() ? QString::fromStdString(variable->Format(m_nFormat)) : QString();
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

bool CVariableListModel::Update(CVariableTable& table, std::size_t nMaxRuns)
{
    if (&table != m_pTable || m_bResetNext) return false;
    if (table.GetMembershipVersion() != m_nMembership) {
        auto rows = table.GetSortedEntries();
        // The runs of rows to remove and insert, as (place in m_rows, count
        // removed, first new row, count inserted), found before any is done.
        struct CRun {
            std::size_t nAt, nRemoved, nFrom, nInserted;
        };
        std::vector<CRun> runs;
        std::size_t i = 0, j = 0;
        while (i < m_rows.size() || j < rows.size()) {
            int nOrder = i == m_rows.size() ? 1
                         : j == rows.size() ? -1
                                            : CompareVariableNames(m_rows[i].first, rows[j].first);
            if (nOrder == 0) {
                ++i;
                ++j;
                continue;
            }
            CRun run{i, 0, j, 0};
            for (;;) {
                nOrder = i == m_rows.size() ? 1
                         : j == rows.size() ? -1
                                            : CompareVariableNames(m_rows[i].first, rows[j].first);
                if (nOrder < 0) {
                    ++run.nRemoved;
                    ++i;
                } else if (nOrder > 0 && j < rows.size()) {
                    ++run.nInserted;
                    ++j;
                } else {
                    break;
                }
            }
            runs.push_back(run);
            if (runs.size() > nMaxRuns) return false;
        }
        // From the last run to the first, so that the places before stay.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            const int nAt = static_cast<int>(run->nAt);
            auto at = m_rows.begin() + static_cast<std::ptrdiff_t>(run->nAt);
            if (run->nRemoved > 0) {
                beginRemoveRows(QModelIndex(), nAt, nAt + static_cast<int>(run->nRemoved) - 1);
                at = m_rows.erase(at, at + static_cast<std::ptrdiff_t>(run->nRemoved));
                endRemoveRows();
            }
            if (run->nInserted > 0) {
                auto from = rows.begin() + static_cast<std::ptrdiff_t>(run->nFrom);
                beginInsertRows(QModelIndex(), nAt, nAt + static_cast<int>(run->nInserted) - 1);
                m_rows.insert(at, from, from + static_cast<std::ptrdiff_t>(run->nInserted));
                endInsertRows();
            }
        }
        // The variables of names that stayed may be others now.
        for (std::size_t k = 0; k < rows.size(); ++k)
            m_rows[k].second = rows[k].second;
        m_nMembership = table.GetMembershipVersion();
    }
    if (!m_rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    return true;
}

void CMyListCtrl::UpdateInPlace(CVariableTable& table)
{
    // Beyond this many runs of rows a rebuild, with the selection and the
    // scroll position put back by name, is cheaper than moving rows.
    constexpr std::size_t MAX_RUNS = 64;
    const int nSelected = GetSelectedIndex();
    const std::string selected = nSelected >= 0 ? m_model.GetName(nSelected) : std::string();
    if (m_model.Update(table, MAX_RUNS)) {
        // The view moves the selection of a removed row to a neighbour: a
        // selected variable that left leaves no selection.
        const int nNow = GetSelectedIndex();
        if (nNow >= 0 && (selected.empty() || m_model.GetName(nNow) != selected))
            m_pView->selectionModel()->clearSelection();
        return;
    }
    QScrollBar* vertical = m_pView->verticalScrollBar();
    QScrollBar* horizontal = m_pView->horizontalScrollBar();
    const int nTop = vertical->value();
    const int nLeft = horizontal->value();
    const QModelIndex current = m_pView->currentIndex();
    const std::string currentName =
        current.isValid() ? m_model.GetName(current.row()) : std::string();
    const int nWidths[2] = {GetColumnWidth(0), GetColumnWidth(1)};
    m_model.Rebuild(table, m_model.GetFormat());
    for (int nColumn = 0; nColumn < 2; ++nColumn)
        if (nWidths[nColumn] >= 0) SetColumnWidth(nColumn, nWidths[nColumn]);
    auto rowOf = [this](const std::string& name) {
        for (int nRow = 0; nRow < m_model.rowCount(); ++nRow)
            if (m_model.GetName(nRow) == name) return nRow;
        return -1;
    };
    if (int nRow = currentName.empty() ? -1 : rowOf(currentName); nRow >= 0)
        m_pView->selectionModel()->setCurrentIndex(m_model.index(nRow, 0),
                                                   QItemSelectionModel::NoUpdate);
    if (int nRow = selected.empty() ? -1 : rowOf(selected); nRow >= 0)
        m_pView->selectionModel()->select(m_model.index(nRow, 0),
                                          QItemSelectionModel::ClearAndSelect |
                                              QItemSelectionModel::Rows);
    vertical->setValue(nTop);
    horizontal->setValue(nLeft);
}
