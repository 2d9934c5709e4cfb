-- Client-side AI kind 2 of the sample: no behaviour of its own.
NpcAi[2] = NpcAi[2] or {}
