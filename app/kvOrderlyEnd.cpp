/*
 * Run marks itself done, then saves the window, the base data and the configuration in that order;
 * RunWithoutQuestions writes without marking anything done.
 */
#include "kvOrderlyEnd.h"

#include "AppClasses.h"
#include "DataModule_App.h"
#include "Win_Main.h"

TkvOrderlyEnd::TkvOrderlyEnd(TForm_Main& window, TDataModule_Data& data, TAppGlobalInfo& info)
    : FWindow(window), FData(data), FInfo(info)
{
}

void TkvOrderlyEnd::Run()
{
    if (FDone)
        return;
    // Set before any write, so a call made while the writes run, or after one of them throws,
    // returns at once.
    FDone = true;
    FWindow.SaveState();
    FData.DataModuleDestroy();
    FInfo.WriteBack();
}

void TkvOrderlyEnd::RunWithoutQuestions()
{
    if (FDone)
        return;
    FWindow.SaveState(false);
    FInfo.WriteBack(false);
}
