#pragma once

class TfrxView;

// An object's lock as the format keeps it: the "don't move" and "don't size" restrictions.
// Other restriction bits a file carries stay as they are; "don't delete" keeps the object
// from being deleted or cut.
class ObjectLock
{
public:
    static bool isLocked(const TfrxView& view);
    static void setLocked(TfrxView& view, bool locked);
    static bool isDeletable(const TfrxView& view);
};
