#include "kvProject.h"

#include "GbkText.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxIniFile.h"
#include "qxNotices.h"
#include "qxPacket.h"
#include "qxPrompter.h"

using namespace Qt::StringLiterals;

const QString kvProject::ViewPlace = YssField::Place;
const QString kvProject::ViewKind = YssField::Kind;
const QString kvProject::GroupOrderSection = u"分组顺序"_s;
const QString kvProject::RecoveryOriginal = u"恢复_原文件"_s;

namespace {

const QString sBudget = u"预算书"_s;
const QString sInfo = u"工程信息"_s;
const QString sRemarks = u"备注"_s;
const QString sFees = u"取费表"_s;
const QString sBudgetLayout = u"预算书网格布局"_s;
const QString sFeeLayout = u"取费表网格布局"_s;
const QString pView = u"视图"_s;
const QString kKeptMark = u"/新建"_s;
const QString pInputPanel = u"录入板"_s;

QByteArray linesText(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        Gbk::AppendEncoded(out, line);
        out.append("\r\n", 2);
    }
    return out;
}

QStringList textLines(const QByteArray& bytes) { return TqxIniFile::SplitLines(Gbk::Decode(bytes)); }

// Every way into a protected file asks the same question and tells the same.
bool passwordGiven(const QString& password)
{
    if (password.isEmpty())
        return true;
    const std::optional<QString> given = Prompter().InputText({u"输入密码"_s, u"请输入密码"_s, QString(), true, {}});
    if (given.value_or(QString()) == password)
        return true;
    ShowMessage(u"您输入的密码不正确！"_s, u"密码错"_s, TMsgIcon::Error);
    return false;
}

} // namespace

QByteArray FormatGroupOrders(const TkvYssDataSet& budget)
{
    QStringList lines;
    for (const QString& view : {kvProject::ViewPlace, kvProject::ViewKind})
        for (const TGroupOrderEntry& e : budget.GroupOrder(view))
            lines.append(view + (e.Kept ? kKeptMark : QString()) + u'=' + e.Name);
    return linesText(lines);
}

void ParseGroupOrders(const QByteArray& text, TkvYssDataSet& budget)
{
    std::map<QString, TGroupOrder> orders;
    for (const QString& line : textLines(text)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        QString view = line.left(eq);
        const bool kept = view.endsWith(kKeptMark);
        if (kept)
            view.chop(kKeptMark.size());
        if (view == kvProject::ViewPlace || view == kvProject::ViewKind)
            orders[view].append({line.mid(eq + 1), kept});
    }
    budget.ClearGroupOrders();
    for (const auto& [view, order] : orders)
        budget.SetGroupOrder(view, order);
}

kvProject::kvProject()
{
    kvQfbDS.qxExp = &qxExp_Main;
    kvQfbDS.Budget = &kvYssDS_Main;
    // The fees follow the budget and their own rows as a spreadsheet does:
    // no page, report or tool ever sees amounts of an older budget.
    kvYssDS_Main.OnAfterYssModified = [this](TkvYssDataSet*) {
        SetModified();
        if (!FLoading)
            RecomputeFees();
    };
    kvQfbDS.AfterPost = [this](TqxDataSet*) { SetModified(); };
    kvQfbDS.AfterDelete = [this](TqxDataSet*) { SetModified(); };
    kvQfbDS.OnFeesChanged = [this] {
        if (!FLoading)
            RecomputeFees();
    };

    KVFile_Main.OnAfterSave = [this](TKVFile*) {
        ClearModified();
        UpdateCaption();
    };
    KVFile_Main.OnFileNameChanged = [this](TKVFile*) { UpdateCaption(); };
    // A failed save is told by the save that failed; a wrong password is
    // checked by OpenFile itself.
    KVFile_Main.OnError = [this](TKVFile*, TKVErr err) {
        if (err == feUnknownFormat)
            FUnknownFormat = true;
    };
}

// ---------------------------------------------------------------- reading

bool kvProject::OpenFile(const QString& path)
{
    FUnknownFormat = false;
    KVFile_Main.SetFileName(path);
    if (FUnknownFormat) {
        ShowMessage(u"文件格式不能识别！"_s, u"格式错"_s, TMsgIcon::Error);
        return false;
    }
    if (!passwordGiven(KVFile_Main.PassWord()))
        return false;
    if (!ReadDocument())
        return false;
    UpdateCaption();
    return true;
}

bool kvProject::NewFromFile(const QString& path)
{
    KVFile_Main.New();
    // An empty template starts an empty project.
    if (!path.isEmpty() && FileSystem::FileExists(path))
        KVFile_Main.LoadFromFile(path);
    // A copy shows all the original holds, and "save as" would write it out.
    if (!passwordGiven(KVFile_Main.PassWord())) {
        KVFile_Main.Clear();
        return false;
    }
    FSourceName = path;
    ReadDocument();
    UpdateCaption();
    return true;
}

bool kvProject::ReadFromFile(const QString& path)
{
    FSourceName = path;
    if (!KVFile_Main.LoadFromFile(path))
        return false;
    return ReadDocument();
}

bool kvProject::ReadDocument()
{
    struct LoadingEnds {
        bool& loading;
        ~LoadingEnds() { loading = false; }
    } ends{FLoading};
    FLoading = true;

    const QString source = KVFile_Main.FileName().isEmpty() ? FSourceName : KVFile_Main.FileName();
    const auto damaged = [&](const QString& section, const Exception& e) {
        return EKavelinErr(u"文件 "_s + source + u" 的数据区["_s + section + u"]已损坏，无法读取：\n"_s + e.Message);
    };

    // The container takes a negative or unreadable size for an empty section;
    // here that would drop the section's bytes and open the rest as if whole.
    for (const QString& line : KVFile_Main.HeaderLines()) {
        if (!line.startsWith(TKVFile::SectionPrefix))
            continue;
        bool ok = false;
        const QString size = TNameValueList::ValueOf(line);
        if (size.toInt(&ok) < 0 || !ok)
            throw damaged(TNameValueList::NameOf(line).mid(TKVFile::SectionPrefix.size()),
                          EKavelinErr(u"数据区的大小 "_s + size + u" 字节无效。"_s));
    }
    if (const auto packet = KVFile_Main.SectionData(sBudget)) {
        try {
            kvYssDS_Main.LoadBudget(*packet, source + u" ["_s + sBudget + u']');
        } catch (const Exception& e) {
            throw damaged(sBudget, e);
        }
    }
    // Without a saved order the groups come in name order.
    kvYssDS_Main.ClearGroupOrders();
    if (const auto text = KVFile_Main.SectionData(GroupOrderSection))
        ParseGroupOrders(*text, kvYssDS_Main);
    // A missing or unknown view shows the categories; the budget is always regrouped.
    SetView(KVFile_Main.ReadValue(pView));
    if (const auto text = KVFile_Main.SectionData(sInfo))
        ProjectInfo.SetLines(textLines(*text));
    if (const auto text = KVFile_Main.SectionData(sRemarks))
        Remarks = textLines(*text);
    if (const auto packet = KVFile_Main.SectionData(sFees); packet && !packet->isEmpty()) {
        try {
            // A packet of another table would load as one and be saved over
            // the fees; every fee field must be there with its kind.
            const QString name = source + u" ["_s + sFees + u']';
            const TqxFieldDefs defs = TqxPacket::Read(*packet, name).Defs();
            for (const TqxFieldDef& fee : TkvQfbDataSet::FeeFieldDefs())
                if (std::none_of(defs.begin(), defs.end(), [&](const TqxFieldDef& d) {
                        return d.Name.compare(fee.Name, Qt::CaseInsensitive) == 0 && d.Kind == fee.Kind;
                    }))
                    throw EKavelinErr(u"不是取费表：没有字段“"_s + fee.Name + u"”。"_s);
            kvQfbDS.LoadFromBytes(*packet, name);
        } catch (const Exception& e) {
            throw damaged(sFees, e);
        }
        kvQfbDS.SetIndexFieldNames(QfbField::No);
        kvQfbDS.First();
    }
    if (const auto layout = KVFile_Main.SectionData(sBudgetLayout))
        BudgetLayout = *layout;
    if (const auto layout = KVFile_Main.SectionData(sFeeLayout))
        FeeLayout = *layout;
    if (const std::optional<bool> on = ReadBoolean(KVFile_Main.ReadValue(pInputPanel)))
        SetInputPanel(*on);
    // The amounts a file holds may come from an older budget or an older
    // rule; reading computes them afresh, which is no change of the user's.
    RecomputeFees();
    if (OnAfterRead)
        OnAfterRead();
    return true;
}

// ---------------------------------------------------------------- writing

void kvProject::WriteDocument()
{
    KVFile_Main.WriteValue(pView, View());
    KVFile_Main.WriteValue(pInputPanel, FInputPanel ? u"-1"_s : u"0"_s);
    kvYssDS_Main.MergeChangeLog();
    KVFile_Main.SaveSection(sBudget, kvYssDS_Main.SaveToBytes());
    // A section of its own: readers that do not know it pass over it.
    const QByteArray orders = FormatGroupOrders(kvYssDS_Main);
    if (!orders.isEmpty() || KVFile_Main.HasSection(GroupOrderSection))
        KVFile_Main.SaveSection(GroupOrderSection, orders);
    KVFile_Main.SaveSection(sInfo, linesText(ProjectInfo.Lines()));
    KVFile_Main.SaveSection(sRemarks, linesText(Remarks));
    kvQfbDS.MergeChangeLog();
    KVFile_Main.SaveSection(sFees, kvQfbDS.SaveToBytes());
    if (BudgetLayout)
        KVFile_Main.SaveSection(sBudgetLayout, *BudgetLayout);
    if (FeeLayout)
        KVFile_Main.SaveSection(sFeeLayout, *FeeLayout);
    KVFile_Main.SetProjectName(ProjectInfo.Value(u"工程名称"_s));
}

// The previous file stays whole when a write fails (it goes through a
// temporary file), and the document stays as it was: modified, bound to its
// file, its window open.
bool kvProject::WriteFile(const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const Exception& e) {
        ShowSaveFailure(e.Message);
        return false;
    }
}

// The fixed text first, as users know it, then what the file system said:
// a full disk and a read-only file need different remedies.
void kvProject::ShowSaveFailure(const QString& reason)
{
    ShowMessage(u"保存文件失败，检查文件是否可写！\n"_s + reason, u"保存失败"_s, TMsgIcon::Error);
}

bool kvProject::Save()
{
    return WriteFile([this] {
        WriteDocument();
        if (!KVFile_Main.Save())
            throw EKavelinErr(KVFile_Main.FileName());
    });
}

// A bound document would load the named file instead: only a new one is named.
void kvProject::NameNewFile(const QString& fileName)
{
    if (IsNew())
        KVFile_Main.SetFileName(fileName);
}

bool kvProject::SaveAs(const QString& fileName)
{
    return WriteFile([&] {
        WriteDocument();
        KVFile_Main.SaveToFile(fileName);
    });
}

void kvProject::WriteRecovery(const QString& fileName)
{
    WriteDocument();
    // The recovery file says whose work it holds; the document itself never
    // carries that line.
    const QString original = IsNew() ? QString() : FileName();
    if (!original.isEmpty())
        KVFile_Main.WriteValue(RecoveryOriginal, original);
    const QByteArray bytes = KVFile_Main.ToBytes();
    if (!original.isEmpty())
        KVFile_Main.WriteValue(RecoveryOriginal, QString());
    FileSystem::WriteFileAtomic(fileName, bytes);
}

bool kvProject::OpenRecovered(const QString& fileName)
{
    KVFile_Main.New();
    KVFile_Main.LoadFromFile(fileName);
    if (!passwordGiven(KVFile_Main.PassWord())) {
        KVFile_Main.Clear();
        return false;
    }
    const QString original = KVFile_Main.ReadValue(RecoveryOriginal);
    if (!original.isEmpty()) {
        KVFile_Main.WriteValue(RecoveryOriginal, QString());
        KVFile_Main.BindTo(original);
    }
    FSourceName = fileName;
    ReadDocument();
    UpdateCaption();
    SetModified();
    return true;
}

void kvProject::SetInputPanel(bool on)
{
    if (on == FInputPanel)
        return;
    FInputPanel = on;
    Q_EMIT InputPanelChanged(on);
}

void kvProject::SetPassword(const QString& password)
{
    KVFile_Main.SetPassWord(password);
    SetModified();
}

// ---------------------------------------------------------------- view and fees

void kvProject::SetView(const QString& text) { kvYssDS_Main.SetGroupField(text == ViewPlace ? ViewPlace : ViewKind); }

void kvProject::ComputeFees()
{
    struct Told {
        kvProject& doc;
        ~Told() { doc.FeesComputed(); }
    } told{*this};
    kvQfbDS.ComputeFees();
    SetModified();
}

void kvProject::RecomputeFees()
{
    try {
        kvQfbDS.ComputeFees();
    } catch (const Exception&) {
        // Kept in the fee table's ComputeError: the fee page shows it and the
        // reports refuse the fee table until it is mended.
    }
    FeesComputed();
}

void kvProject::FeesComputed()
{
    if (OnFeesComputed)
        OnFeesComputed();
}

bool kvProject::RunFeeComputation()
{
    try {
        ComputeFees();
        return true;
    } catch (const Exception& e) {
        ShowMessage(e.Message, u"计算取费"_s, TMsgIcon::Error);
        return false;
    }
}

bool kvProject::LoadFeeTemplate(const QString& fileName)
{
    const QByteArray before = kvQfbDS.SaveToBytes();
    try {
        kvQfbDS.LoadTemplate(fileName);
        SetModified();
        FeesComputed();
        return true;
    } catch (const Exception& e) {
        // A template that loaded but did not compute has still replaced the table.
        if (kvQfbDS.SaveToBytes() != before)
            SetModified();
        FeesComputed();
        ShowMessage(e.Message, u"载入取费模板"_s, TMsgIcon::Error);
        return false;
    }
}

bool kvProject::SaveFeeTemplate(const QString& fileName)
{
    try {
        kvQfbDS.MergeChangeLog();
        kvQfbDS.SaveTemplate(fileName);
        return true;
    } catch (const Exception& e) {
        ShowSaveFailure(e.Message);
        return false;
    }
}

// ---------------------------------------------------------------- state

void kvProject::SetModified()
{
    FModified = true;
    NotifyModified();
}

void kvProject::ClearModified()
{
    FModified = false;
    Notify(cnNotModified);
}

void kvProject::NotifyModified()
{
    if (!FLoading)
        Notify(cnModified);
}

QString kvProject::Caption() const { return IsNew() ? u"新工程"_s : ProjectName(); }

void kvProject::UpdateCaption() { Notify(cnCaptionChanged); }
