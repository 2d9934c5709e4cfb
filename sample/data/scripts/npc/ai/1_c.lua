-- Client-side AI kind 1 of the sample: no behaviour of its own.
NpcAi[1] = NpcAi[1] or {}
