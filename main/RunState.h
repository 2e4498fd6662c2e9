#pragma once

// The states of a run as the main window knows them, and the one table of the controls each
// state enables. Handlers change the state; only the table enables or disables these controls.

enum class RunState {
    Idle,       // no group to run on: no library, or no board
    Configured, // a group is formed: it may be configured and started
    Starting,   // Start pressed; the reading loop has not started the group yet
    Running,    // the reading loop has started the group
    Stopping,   // Stop ends the loop and the group
    Failed,     // a stop was refused: the group may still acquire
    BringingUp, // a bring-up test runs on the listed boards; no group runs
};

// The controls a run state enables. Nothing that changes the group or the selected board acts
// while a group may acquire; Stop stays enabled as long as one may.
struct RunControls {
    bool boardList;  // lstCardList
    bool multiBoard; // chkUseMasterSlave
    bool channel;    // btnChannel
    bool config;     // btnConfig
    bool start;      // btnStart
    bool stop;       // btnStop
    bool exit;       // btnClose
    bool etcSetup;   // btnEtcSetup: its force-master switch rebuilds the group
    bool fileRead;   // grFileReadGroup: playback would draw into the run's chart
    bool bringUp;    // btnBringUp, and Start in the bring-up window: it drives the same boards
};

RunControls RunStateControls(RunState state);
