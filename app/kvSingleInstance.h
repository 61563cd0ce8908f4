#pragma once
// One running Kavelin per installation. Two copies would each write their own
// base data and settings back at the end, the later one over the earlier. So
// the first start holds the installation's lock for its whole run and listens
// on a local socket; a later start finds the lock held, hands its command line
// (the project to open) to the running copy, which opens it and comes to the
// front, and ends.

#include "kvInstanceLock.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;
class QTimer;
class QWidget;
class TAppGlobalInfo;

class TkvSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TkvSingleInstance(const TAppGlobalInfo& info, QObject* parent = nullptr);
    // For a given configuration folder (tests).
    explicit TkvSingleInstance(const QString& configFolder, QObject* parent = nullptr);
    ~TkvSingleInstance() override;

    enum class TStart {
        First,      // this is the running copy now: go on starting
        HandedOver, // a running copy has the command line: end
        NoAnswer,   // a copy holds the installation but does not answer (the user was told): end
    };
    // Takes the installation or hands the command line (the program first, as
    // QCoreApplication::arguments) to the copy that has it. A copy that is
    // still starting, or Restorix replacing the tables, gets WaitMs to answer.
    // Where no lock can be made (a read-only folder) the program runs as the
    // only copy.
    TStart Start(const QStringList& arguments);

    // Takes the command lines of later starts (program first). Those that came
    // before the receiver are delivered now; while a modal dialog is up they
    // wait for it to close.
    void SetReceiver(std::function<void(const QStringList&)> receiver);

    // No more command lines are taken (the program is ending): a later start
    // waits for the lock and then runs by itself.
    void StopListening();

    // Shows a window that may be minimised or behind others in front.
    static void BringToFront(QWidget* window);

    // The socket's name: one per installation and user, short enough for the
    // platform's limit on socket paths whatever the folder is called.
    QString ServerName() const;
    bool Listening() const { return FServer != nullptr; }

    int WaitMs = 15000;

private:
    void Listen();
    bool HandOver(const QStringList& arguments, bool* answered);
    void Accept();
    void Read(QLocalSocket* socket);
    void Deliver();

    TkvInstanceLock FLock;
    QLocalServer* FServer = nullptr;
    QTimer* FDeliverTimer = nullptr;
    QList<QStringList> FPending;
    std::function<void(const QStringList&)> FReceiver;
};
