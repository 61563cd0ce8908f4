#pragma once
// Kavelin's orderly end in one place, so that quitting and a desktop log-out
// write the same things in the same order, and only once: the main window's
// history file and layout, the base data, then the configuration, whose last
// write clears the crash marker.

class TAppGlobalInfo;
class TDataModule_Data;
class TForm_Main;

class TkvOrderlyEnd {
public:
    TkvOrderlyEnd(TForm_Main& window, TDataModule_Data& data, TAppGlobalInfo& info);

    // Everything written at the end; the second call does nothing. The base
    // data may ask whether to keep the changed item library.
    void Run();
    // What is written without asking anything, with the crash marker left
    // set: for an end at which the user cannot be asked about unsaved work.
    // The program goes on; Run still comes.
    void RunWithoutQuestions();
    bool Done() const { return FDone; }

private:
    TForm_Main& FWindow;
    TDataModule_Data& FData;
    TAppGlobalInfo& FInfo;
    bool FDone = false;
};
