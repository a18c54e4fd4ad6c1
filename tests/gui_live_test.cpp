// The main window while another program saves into its hive file: the save
// is noticed and merged, the variable list changes in place, a dialog open
// makes the merge wait, and a burst of saves costs few merges.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "platform/gui/dlgbuild.h"
#include "res/resource.h"
#include "store/persist/stored.h"
#include "support/files.h"
#include "support/window.h"
#include "ui/liveMerge.h"
#include "ui/marluDlg.h"

namespace {

const std::string kSection = "Software\\Sorvane\\Marlu\\2.0\\variables-deafult";

// The main dialog's input box and history, found by control id.
QLineEdit* InputOf(const CMarluDlg& dlg)
{
    return qobject_cast<QLineEdit*>(FindControl(&dlg, IDC_INPUT));
}
QListWidget* HistoryOf(const CMarluDlg& dlg)
{
    return qobject_cast<QListWidget*>(FindControl(&dlg, IDC_HISTORY));
}

class LiveWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        CProfile& profile = AfxGetProfile();
        profile.SetRegistryKey("Sorvane");
        profile.SetProfileName("Marlu\\2.0");
        m_path = (m_temp.Path() / "marlu32" / "registry.reg").string();
    }
    void TearDown() override
    {
        m_gate.Open();
        m_pDlg.reset();
        CLiveMerger::SetReadHookForTest(nullptr);
        WindowTest::TearDown();
    }

    // Holds what the merger read on its thread until opened (or, so that a
    // test that waits for the wrong thing fails rather than hangs, for 5 s).
    class CGate {
    public:
        void Close()
        {
            std::lock_guard lock(m_mutex);
            m_bOpen = false;
            m_nArrived = 0;
        }
        void Open()
        {
            {
                std::lock_guard lock(m_mutex);
                m_bOpen = true;
            }
            m_changed.notify_all();
        }
        void Pass()
        {
            std::unique_lock lock(m_mutex);
            ++m_nArrived;
            m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_bOpen; });
        }
        int Arrived()
        {
            std::lock_guard lock(m_mutex);
            return m_nArrived;
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        bool m_bOpen = true;
        int m_nArrived = 0;
    };
    // Closes the gate behind the reads; WaitForHeldRead waits until one is
    // held there.
    void HoldReads()
    {
        m_gate.Close();
        CLiveMerger::SetReadHookForTest([this] { m_gate.Pass(); });
    }
    void WaitForHeldRead()
    {
        QElapsedTimer timer;
        timer.start();
        while (m_gate.Arrived() == 0 && timer.elapsed() < 5000)
            QTest::qWait(10);
        ASSERT_EQ(m_gate.Arrived(), 1);
        ASSERT_TRUE(m_pMerger->IsReading());
    }

    // Another program's save of these plain variables (name, value), and
    // nothing else, through a backend of its own.
    void SaveOther(const std::vector<std::pair<std::string, double>>& variables) const
    {
        CFileProfileBackend other(m_path);
        other.Load();
        std::vector<CRegistryValue> values;
        values.push_back(
            {"00-summary", REG_DWORD, DwordBytes(static_cast<unsigned>(variables.size()))});
        unsigned n = 0;
        for (const auto& [name, value] : variables) {
            CStoredVariable stored;
            stored.strName = name;
            stored.data.resize(8);
            std::memcpy(stored.data.data(), &value, 8);
            VisitStored(n++, stored, AppendTo(values));
        }
        ASSERT_TRUE(other.WriteValues(kSection, std::move(values)));
        std::string reason;
        ASSERT_TRUE(other.Flush(reason)) << reason;
    }
    // Opens the window on the file, as the program starts.
    CMarluDlg& Open()
    {
        RemoveUserVariablesForTest();
        auto backend = std::make_unique<CFileProfileBackend>(m_path);
        backend->Load();
        AfxGetProfile().SetBackend(std::move(backend));
        theVariables.Load();
        m_pDlg = std::make_unique<CMarluDlg>();
        m_pMerger = new CLiveMerger(*m_pDlg, QString::fromStdString(m_path));
        m_pDlg->show();
        QApplication::setActiveWindow(m_pDlg.get());
        InputOf(*m_pDlg)->setFocus();
        return *m_pDlg;
    }
    // Waits for the nth merge.
    void WaitForMerges(int n) const
    {
        QElapsedTimer timer;
        timer.start();
        while (m_pMerger->GetMergeCount() < n && timer.elapsed() < 5000)
            QTest::qWait(10);
        ASSERT_GE(m_pMerger->GetMergeCount(), n);
    }
    QString SelectedName() const
    {
        int nRow = m_pDlg->GetVarList().GetSelectedIndex();
        return nRow < 0 ? QString() : m_pDlg->GetVarList().GetItemText(nRow);
    }
    int RowOf(const QString& name) const
    {
        for (int nRow = 0; nRow < m_pDlg->GetVarList().GetItemCount(); ++nRow)
            if (m_pDlg->GetVarList().GetItemText(nRow) == name) return nRow;
        return -1;
    }
    void Select(const QString& name) const
    {
        QTreeView* view = m_pDlg->GetVarList().GetView();
        view->selectionModel()->select(view->model()->index(RowOf(name), 0),
                                       QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
    }
    QString Value(const QString& name) const
    {
        QAbstractItemModel* model = m_pDlg->GetVarList().GetView()->model();
        return model->data(model->index(RowOf(name), 1)).toString();
    }

    CGate m_gate;
    CScratchFolder m_temp;
    std::string m_path;
    std::unique_ptr<CMarluDlg> m_pDlg;
    CLiveMerger* m_pMerger = nullptr; // the dialog's
};

std::vector<std::pair<std::string, double>> Numbered(int nCount)
{
    std::vector<std::pair<std::string, double>> variables;
    for (int i = 0; i < nCount; ++i)
        variables.emplace_back("v" + std::to_string(100 + i), i);
    return variables;
}

TEST_F(LiveWindowTest, AnotherProgramsSaveChangesTheListInPlace)
{
    SaveOther(Numbered(100));
    CMarluDlg& dlg = Open();  // the list scrolls: 103 rows
    dlg.OnColumnClickVars(1); // hexadecimal
    QTreeView* view = dlg.GetVarList().GetView();
    dlg.GetVarList().SetColumnWidth(1, 77);
    Select("v140");
    view->verticalScrollBar()->setValue(12);
    ASSERT_EQ(view->verticalScrollBar()->value(), 12);
    InputOf(dlg)->setText("1+2*3");
    InputOf(dlg)->setCursorPosition(2);

    auto variables = Numbered(100);
    variables[50].second = 255;             // v150 changed
    variables.erase(variables.begin() + 3); // v103 deleted
    variables.emplace_back("v120a", 10);    // added among the rows
    variables.emplace_back("zz", 11);       // added at the end
    SaveOther(variables);
    WaitForMerges(1);

    EXPECT_EQ(Value("v150"), "0xFF");
    EXPECT_EQ(Value("v120a"), "0xA");
    EXPECT_EQ(RowOf("v103"), -1);
    EXPECT_EQ(RowOf("zz"), dlg.GetVarList().GetItemCount() - 1);
    EXPECT_EQ(SelectedName(), "v140");
    EXPECT_EQ(view->verticalScrollBar()->value(), 12);
    EXPECT_EQ(dlg.GetVarList().GetColumnWidth(1), 77);
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(),
              QString::fromUtf8("値（16進）"));
    EXPECT_EQ(InputOf(dlg)->text(), "1+2*3");
    EXPECT_EQ(InputOf(dlg)->cursorPosition(), 2);
    EXPECT_EQ(QApplication::focusWidget(), InputOf(dlg));
    EXPECT_EQ(HistoryOf(dlg)->count(), 0);

    // The selected variable deleted: no row is selected.
    variables.erase(variables.begin() + 39); // v140
    SaveOther(variables);
    WaitForMerges(2);
    EXPECT_EQ(RowOf("v140"), -1);
    EXPECT_EQ(dlg.GetVarList().GetSelectedIndex(), -1);

    // So many changes at once that the list is made anew: the selection and
    // the scroll position come back all the same.
    Select("v120a");
    view->verticalScrollBar()->setValue(5);
    std::vector<std::pair<std::string, double>> every;
    for (const auto& [name, value] : variables) {
        every.emplace_back(name, value);
        if (name != "v120a" && name != "zz") every.emplace_back(name + "x", value);
    }
    SaveOther(every);
    WaitForMerges(3);
    EXPECT_EQ(RowOf("v101x"), RowOf("v101") + 1);
    EXPECT_EQ(SelectedName(), "v120a");
    EXPECT_EQ(view->verticalScrollBar()->value(), 5);
    EXPECT_EQ(dlg.GetVarList().GetColumnWidth(1), 77);
}

TEST_F(LiveWindowTest, AMergeWaitsForADialogAndABurstCostsOneMergeAHalfSecond)
{
    SaveOther({{"a", 1}});
    CMarluDlg& dlg = Open();
    {
        QDialog modal(&dlg);
        modal.setModal(true);
        modal.show();
        QApplication::setActiveWindow(&modal);
        SaveOther({{"a", 2}});
        QTest::qWait(800);
        EXPECT_EQ(m_pMerger->GetMergeCount(), 0) << "no merge while a dialog is open";
        EXPECT_EQ(Value("a"), "1");
    }
    QApplication::setActiveWindow(&dlg);
    WaitForMerges(1);
    EXPECT_EQ(Value("a"), "2");

    // Requests every 10 ms for 1.2 s after a merge: one merge each half
    // second at most, and the last request is merged too.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1200) {
        m_pMerger->Request();
        QTest::qWait(10);
    }
    const int nDuring = m_pMerger->GetMergeCount() - 1;
    EXPECT_LE(nDuring, 1 + timer.elapsed() / CLiveMerger::MERGE_INTERVAL_MS);
    EXPECT_GE(nDuring, 1);
    WaitForMerges(m_pMerger->GetMergeCount() + 1);
    QTest::qWait(700);
    EXPECT_LE(m_pMerger->GetMergeCount() - 1, nDuring + 1) << "no merge without a request";

    // Once the window has ended (its own save follows), nothing is merged.
    const int nBefore = m_pMerger->GetMergeCount();
    dlg.done(0);
    SaveOther({{"a", 3}});
    m_pMerger->Request();
    QTest::qWait(700);
    EXPECT_EQ(m_pMerger->GetMergeCount(), nBefore);
    EXPECT_EQ(theVariables.GetValue("a"), 2);
}

// The file is read on a thread of its own.  A save told while a read is
// under way is read after that read's merge: the newest save is the last
// merged.  A dialog opened while the file is read keeps what was read from
// the list until it closes.
TEST_F(LiveWindowTest, SavesAndDialogsWhileTheFileIsRead)
{
    SaveOther({{"a", 1}});
    CMarluDlg& dlg = Open();
    HoldReads();
    SaveOther({{"a", 2}});
    WaitForHeldRead();
    SaveOther({{"a", 3}, {"b", 4}}); // told while what was read is held
    QTest::qWait(100);
    m_gate.Open();
    WaitForMerges(2);
    EXPECT_EQ(Value("a"), "3");
    EXPECT_EQ(Value("b"), "4");

    HoldReads();
    SaveOther({{"a", 5}});
    WaitForHeldRead();
    const int nMerges = m_pMerger->GetMergeCount();
    {
        QDialog modal(&dlg);
        modal.setModal(true);
        modal.show();
        QApplication::setActiveWindow(&modal);
        m_gate.Open();
        QTest::qWait(400);
        EXPECT_FALSE(m_pMerger->IsReading());
        EXPECT_EQ(m_pMerger->GetMergeCount(), nMerges) << "no merge while a dialog is open";
        EXPECT_EQ(Value("a"), "3");
    }
    QApplication::setActiveWindow(&dlg);
    WaitForMerges(nMerges + 1);
    EXPECT_EQ(Value("a"), "5");
    EXPECT_EQ(HistoryOf(dlg)->count(), 0);
}

// The window closes, and saves, while a read is held on its thread: the close
// does not wait for it, nothing read is merged after it, and the save keeps
// what both programs wrote.
TEST_F(LiveWindowTest, TheWindowClosesWhileTheFileIsRead)
{
    SaveOther({{"a", 1}, {"b", 2}});
    CMarluDlg& dlg = Open();
    InputOf(dlg)->setText("w = a + 10");
    dlg.OnCommand(IDOK);
    HoldReads();
    SaveOther({{"a", 1}, {"b", 7}, {"c", 3}});
    WaitForHeldRead();
    dlg.done(0);
    theVariables.Save();
    std::string reason;
    EXPECT_TRUE(AfxGetProfile().Flush(reason)) << reason;
    EXPECT_TRUE(m_pMerger->IsReading()) << "the close and the save did not wait for the read";
    EXPECT_EQ(theVariables.Lookup("c"), nullptr);
    m_gate.Open();
    m_pDlg.reset(); // waits for the read's end

    // What the next start loads.
    RemoveUserVariablesForTest();
    auto backend = std::make_unique<CFileProfileBackend>(m_path);
    backend->Load();
    AfxGetProfile().SetBackend(std::move(backend));
    theVariables.Load();
    EXPECT_EQ(theVariables.GetValue("w"), 11);
    EXPECT_EQ(theVariables.GetValue("b"), 7);
    EXPECT_EQ(theVariables.GetValue("c"), 3);
}

} // namespace
