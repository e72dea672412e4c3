#pragma once

class ZVController;

// The task delegate of a content controller (in practice a browser tab), told when the
// controller's work starts and stops. Both messages are optional: the defaults do nothing.
// A delegate must also be a QObject; the controller holds it as a back reference.
class ZVControllerDelegate
{
public:
    virtual ~ZVControllerDelegate() = default;

    // The controller's task list went from empty to one task.
    virtual void controllerDidStartTask(ZVController *controller);
    // The controller's task list is empty again.
    virtual void controllerDidFinishTask(ZVController *controller);
};
