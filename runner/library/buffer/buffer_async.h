// Asynchronous buffer saves and loads: requests of one or more files, queued singly or in named
// groups, worked in the asynchronous stage of a later frame and reported by the Save-Load event.
#pragma once

#include <cstdint>
#include <string>

#include "runner/shell/async/async_queue.h"

// Queues a load of a file into a buffer (holding the buffer until the event); the request id, or -1
// when it waits in the open group or was refused. A null process gives the standard Save-Load event.
int32_t BufferManager_LoadAsync(int32_t index, const char* name, int32_t offset, int32_t size,
                                AsyncProcessFunction process, void* user, void* saveContext, bool groupAware,
                                const char* groupName);
// Queues a save of a copy of the buffer's bytes of the moment.
int32_t BufferManager_SaveAsync(int32_t index, const char* name, int32_t offset, int32_t size,
                                AsyncProcessFunction process, void* user, void* saveContext, bool groupAware,
                                const char* groupName);
bool BufferManager_IsAsyncGroupActive();
// For a request made with a process callback of its own: lets go of the buffers a load held, as the
// standard event does, and answers whether every file of the request was loaded or saved. fileName,
// when given, receives the name the request's first file was queued with.
bool BufferAsync_FinishCustom(HTTP_REQ_CONTEXT* record, std::string* fileName = nullptr);
// Forgets an open group and its pending entries, releasing the buffers they hold (restart, tests).
void BufferAsync_Reset();

void BufferAsync_Register();
