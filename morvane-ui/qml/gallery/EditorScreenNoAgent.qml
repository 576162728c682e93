import Morvane

// The editor screen with the assistant column closed.
EditorScreen {
    agent_open: false
}
