-- Client-side AI kind 4 of the sample: no behaviour of its own.
NpcAi[4] = NpcAi[4] or {}
