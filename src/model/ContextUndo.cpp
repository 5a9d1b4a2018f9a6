// Undo and redo of whole project documents, and the passes that keep box references in step after
// the grid moved boxes. Members of Context; message thread only.
#include "model/Context.h"

namespace
{
// The `to` of the first move whose `from` is the number, or 0 when no move starts there. Moves
// name grid boxes only, so 0 and -1 (no event, stop) never match.
int destinationOf (const std::vector<BoxMove>& moves, int boxNo)
{
    for (const auto& move : moves)
        if (move.from == boxNo && LaunchpadData::isGridBox (move.from) && LaunchpadData::isGridBox (move.to))
            return move.to;
    return 0;
}

// Box references are stored as ints, but a document from outside may hold them as doubles.
int referenceOf (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || (value.isDouble() && (double) (int) value == (double) value))
        return (int) value;
    return 0;
}
} // namespace

void Context::pushUndoSnapshot()
{
    undoStack.push_back (project.clone());
    redoStack.clear();
    trimUndoStacks();
    modalBus.emit (ModalTypes::projectEdited, {});
}

void Context::undo()
{
    stepThroughHistory (undoStack, redoStack);
}

void Context::redo()
{
    stepThroughHistory (redoStack, undoStack);
}

void Context::stepThroughHistory (std::vector<juce::var>& from, std::vector<juce::var>& to)
{
    if (from.empty())
        return;

    // The live document goes onto the other stack as it is: it is replaced right after, so the two
    // never share an object. What comes off a stack is installed as a copy of its own.
    auto snapshot = from.back();
    from.pop_back();
    to.push_back (project);
    trimUndoStacks();
    project = snapshot.clone();

    launchpadBus.emit (LaunchpadEvent { LaunchpadEvent::boxesChanged, 0, 0, 0 });
    modalBus.emit (ModalTypes::projectEdited, {});
}

void Context::clearUndoHistory()
{
    undoStack.clear();
    redoStack.clear();
}

void Context::trimUndoStacks()
{
    const auto limit = (size_t) juce::jmax (0, maxUndo);
    for (auto* stack : { &undoStack, &redoStack })
        if (stack->size() > limit)
            stack->erase (stack->begin(), stack->begin() + (std::ptrdiff_t) (stack->size() - limit));
}

void Context::remapChokeIds (const std::vector<BoxMove>& moves)
{
    for (int boxNo = 1; boxNo <= LaunchpadData::numBoxes; ++boxNo)
    {
        auto* box = getBoxVar (boxNo).getDynamicObject();
        if (box == nullptr || ! box->hasProperty (IDs::choke) || destinationOf (moves, boxNo) != 0)
            continue;

        const int type = box->getProperty (IDs::type);
        if (type != (int) LaunchpadData::BoxType::sample && type != (int) LaunchpadData::BoxType::loop)
            continue;

        const auto* list = box->getProperty (IDs::choke).getArray();
        if (list == nullptr)
            continue;

        juce::Array<juce::var> remapped;
        bool changed = false;
        for (const auto& element : *list)
        {
            const int to = destinationOf (moves, referenceOf (element));
            remapped.add (to != 0 ? juce::var (to) : element);
            changed = changed || to != 0;
        }

        if (changed)
            box->setProperty (IDs::choke, remapped);
    }
}

void Context::remapTimelineIds (const std::vector<BoxMove>& moves)
{
    const auto* bars = project[IDs::timeline].getArray();
    if (bars == nullptr)
        return;

    for (const auto& bar : *bars)
    {
        if (auto* loopCells = bar[IDs::l].getArray())
        {
            for (auto& cell : *loopCells)
                if (const int to = destinationOf (moves, referenceOf (cell)); to != 0)
                    cell = to;
        }

        if (auto* sampleCells = bar[IDs::s].getArray())
        {
            for (auto& cell : *sampleCells)
            {
                auto* object = cell.getDynamicObject();
                if (object == nullptr || ! object->hasProperty (IDs::i))
                    continue;
                if (const int to = destinationOf (moves, referenceOf (object->getProperty (IDs::i))); to != 0)
                    object->setProperty (IDs::i, to);
            }
        }
    }
}
