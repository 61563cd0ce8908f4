#include "kvSingleInstance.h"

#include "qxPrompter.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A command line travels as one frame: its length, then the arguments.
constexpr quint32 kMagic = 0x4B564C31; // "KVL1"
constexpr quint32 kMaxFrame = 1 << 20;
constexpr char kAck = '1';

QByteArray frame(const QStringList& arguments)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << kMagic << arguments;
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint32(payload.size());
    return bytes + payload;
}

// The arguments as the running copy must read them: it has another working
// folder, so a file named relative to this one gets its full path.
QStringList absoluteArguments(const QStringList& arguments)
{
    QStringList out;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QFileInfo info(arguments[i]);
        out << (!arguments[i].isEmpty() && info.exists() ? info.absoluteFilePath() : arguments[i]);
    }
    return out;
}

} // namespace

TkvSingleInstance::TkvSingleInstance(const TAppGlobalInfo& info, QObject* parent)
    : TkvSingleInstance(TkvInstanceLock::ConfigFolder(info), parent)
{
}

TkvSingleInstance::TkvSingleInstance(const QString& configFolder, QObject* parent)
    : QObject(parent), FLock(configFolder)
{
}

TkvSingleInstance::~TkvSingleInstance() { StopListening(); } // the socket file goes before the lock

void TkvSingleInstance::StopListening()
{
    FReceiver = nullptr;
    FPending.clear();
    if (!FServer)
        return;
    FServer->close();
    delete FServer;
    FServer = nullptr;
}

QString TkvSingleInstance::ServerName() const
{
    // Per user as well: another user's copy could neither be reached nor
    // have its socket file replaced.
    const QByteArray key = QFile::encodeName(FLock.Folder()) + '\n' + QFile::encodeName(QDir::homePath());
    const QString name =
        u"Kavelin-"_s + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(20));
#ifdef Q_OS_UNIX
    // The socket lies in the temporary folder; a long one would not leave
    // room for it in a socket address (about 100 bytes).
    if (QFile::encodeName(QDir::tempPath()).size() + 1 + name.size() > 100)
        return u"/tmp/"_s + name;
#endif
    return name;
}

TkvSingleInstance::TStart TkvSingleInstance::Start(const QStringList& arguments)
{
    const QDeadlineTimer deadline(WaitMs);
    bool answered = false;
    for (;;) {
        switch (FLock.TryLock()) {
        case TkvInstanceLock::TState::Locked:
            Listen();
            return TStart::First;
        case TkvInstanceLock::TState::Unavailable:
            return TStart::First;
        case TkvInstanceLock::TState::HeldByOther:
            break;
        }
        if (HandOver(arguments, &answered)) {
            if (!answered)
                ShowMessage(u"正在运行的 Kavelin 暂时没有回应，它空闲下来后会处理这次启动（打开要打开的工程）。"_s,
                            u"提示"_s, TMsgIcon::Information);
            return TStart::HandedOver;
        }
        if (deadline.hasExpired())
            break;
        // The holder may be a copy still starting, or Restorix putting
        // restored tables in place: both soon answer or let go.
        QThread::msleep(100);
    }
    const QString holder = FLock.Holder();
    if (holder.compare(u"Restorix"_s, Qt::CaseInsensitive) == 0)
        ShowMessage(u"Restorix 正在恢复这个安装的基本数据，请等恢复完成后再启动 Kavelin！"_s, u"提示"_s,
                    TMsgIcon::Warning);
    else
        ShowMessage(u"这个安装的 Kavelin 已经在运行（也可能是其他用户启动的），但没有回应，"
                    "所以不能再启动一个。请切换到正在运行的 Kavelin，或等它退出后再试。"_s,
                    u"提示"_s, TMsgIcon::Warning);
    return TStart::NoAnswer;
}

void TkvSingleInstance::Listen()
{
    const QString name = ServerName();
    // We hold the lock: a socket file there is a crashed copy's.
    QLocalServer::removeServer(name);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // Later starts then find no one to hand over to and say so; the
        // lock still keeps them from running beside this copy.
        delete server;
        return;
    }
    FServer = server;
    connect(FServer, &QLocalServer::newConnection, this, &TkvSingleInstance::Accept);
}

bool TkvSingleInstance::HandOver(const QStringList& arguments, bool* answered)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(1000))
        return false;
    const QByteArray bytes = frame(absoluteArguments(arguments));
    if (socket.write(bytes) != bytes.size() || !socket.waitForBytesWritten(2000))
        return false;
    // Written: the running copy reads it when it can, so it is never sent twice.
    *answered = false;
    const QDeadlineTimer deadline(WaitMs);
    while (!deadline.hasExpired()) {
        if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            char c = 0;
            *answered = socket.getChar(&c) && c == kAck;
            break;
        }
        if (socket.state() != QLocalSocket::ConnectedState)
            break;
    }
    socket.disconnectFromServer();
    return true;
}

void TkvSingleInstance::Accept()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        Read(socket);
    }
}

void TkvSingleInstance::Read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < qint64(sizeof(quint32)))
        return;
    quint32 size = 0;
    {
        const QByteArray head = socket->peek(sizeof(quint32));
        QDataStream in(head);
        in >> size;
    }
    if (size > kMaxFrame) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof(quint32) + size))
        return;
    socket->skip(sizeof(quint32));
    const QByteArray payload = socket->read(size);
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    QStringList arguments;
    in >> magic >> arguments;
    if (magic != kMagic || in.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    socket->putChar(kAck);
    socket->flush();
    FPending.append(QStringList{QCoreApplication::applicationFilePath()} + arguments);
    Deliver();
}

void TkvSingleInstance::SetReceiver(std::function<void(const QStringList&)> receiver)
{
    FReceiver = std::move(receiver);
    Deliver();
}

void TkvSingleInstance::Deliver()
{
    if (!FReceiver || FPending.isEmpty())
        return;
    // A project opened under a question the user has not answered yet would
    // come up behind it; it opens once the question is gone.
    if (QApplication::activeModalWidget()) {
        if (!FDeliverTimer) {
            FDeliverTimer = new QTimer(this);
            FDeliverTimer->setSingleShot(true);
            FDeliverTimer->setInterval(300);
            connect(FDeliverTimer, &QTimer::timeout, this, &TkvSingleInstance::Deliver);
        }
        FDeliverTimer->start();
        return;
    }
    while (!FPending.isEmpty())
        FReceiver(FPending.takeFirst());
    // A test starts a copy that ends once it has handled a later start.
    if (qEnvironmentVariableIsSet("KV_QUIT_AFTER_HANDOVER"))
        QTimer::singleShot(0, qApp, &QApplication::closeAllWindows);
}

void TkvSingleInstance::BringToFront(QWidget* window)
{
    if (!window)
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}
