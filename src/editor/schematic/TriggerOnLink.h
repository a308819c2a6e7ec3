#pragma once
// The process-wide switch that lets a new link into a plain value input trigger that input.
// It is on from the start; the canvas turns it off while it re-creates links in bulk.

bool IsTriggerOnLink();
void SetTriggerOnLink(bool on);
