// The variable list: a report view over the variable table, one row per
// variable in ascending name order (the list's sort order), with the
// variable's kind as the row's image and its value in the display format
// chosen for column 1.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QList>
#include <QPixmap>
#include <QTreeView>

class CVariable;
class CVariableTable;

class CVariableListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CVariableListModel(QObject* pParent = nullptr);

    // Rebuilds every row from the table; nFormat is the display format of
    // column 1 (0 to 3).  While the table holds the same names and variables
    // as at the last rebuild, the rows stay and only their values are shown
    // anew.
    void Rebuild(CVariableTable& table, int nFormat);
    // Brings the rows to the table's names in place: rows of names that
    // left are removed and rows of new names inserted, in runs, so that the
    // view keeps its selection of the rows that stay; then every value is
    // shown anew.  False, with nothing done, when the rows are not from
    // table or differ in more runs than nMaxRuns (a rebuild is cheaper).
    bool Update(CVariableTable& table, std::size_t nMaxRuns);
    // Removes one row, whose name table has just removed (and nothing else):
    // the other rows are the table's again.  The next rebuild makes every
    // row anew all the same.
    void RemoveRow(int nRow, const CVariableTable& table);
    int GetFormat() const { return m_nFormat; }
    void SetImages(QList<QPixmap> images) { m_images = std::move(images); }

    const std::string& GetName(int nRow) const
    {
        return m_rows[static_cast<std::size_t>(nRow)].first;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Whether the rows' variables are those the table holds: a row's
    // variable is read only then, since one the table replaced or removed
    // since is destroyed.
    bool RowsAreCurrent() const;

    std::vector<std::pair<std::string, CVariable*>> m_rows; // in the list's order
    const CVariableTable* m_pTable = nullptr; // that the rows were made from,
    std::uint64_t m_nMembership = 0;          // at this membership version
    bool m_bResetNext = false;                // the next Rebuild or Update makes every row anew
    int m_nFormat = 0;
    QList<QPixmap> m_images; // indexed by kind
};

// Control 1004 of the main dialog.
class CMyListCtrl {
public:
    // Takes over the report view that the dialog builder made.
    void Attach(QTreeView* pView);
    QTreeView* GetView() const { return m_pView; }
    CVariableListModel& GetModel() { return m_model; }

    // Shows the table's rows after it changed by itself (another program's
    // save): selection, scroll position, column widths and format stay; a
    // selected row whose variable left leaves no selection.
    void UpdateInPlace(CVariableTable& table);
    // The first selected row, or -1.
    int GetSelectedIndex() const;
    int GetItemCount() const { return m_model.rowCount(); }
    QString GetItemText(int nRow) const;
    // The width of column nColumn, or -1 when there is no such column.
    int GetColumnWidth(int nColumn) const;
    void SetColumnWidth(int nColumn, int nWidth);

private:
    QTreeView* m_pView = nullptr;
    CVariableListModel m_model;
};
