-- Client-side AI kind 3 of the sample: no behaviour of its own.
NpcAi[3] = NpcAi[3] or {}
