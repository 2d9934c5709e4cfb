-- The environment's own Lua side: the guard against new globals, run-once
-- loading, the debugger's evaluation helpers, and the replaced globals.

function Zenkar.GlobalModiMode(nEnable)
	if nEnable == 0 then
		setmetatable(_G, {
			__newindex = function(t, k, v)
				error("Can't create global var...", 2)
			end,
		})
	else
		setmetatable(_G, nil)
	end
end

function Zenkar.Require(filename)
	if Zenkar.IsLoaded(filename) == 0 then
		Zenkar.Dofile(filename)
	end
end

Zenkar.Debug = {}

-- Names in an evaluated text resolve to the selected layer's locals, then
-- its upvalues, then its function environment.
Zenkar.Debug.ExcEnvMt = {
	__index = function(t, k)
		local Debug = Zenkar.Debug
		local v = Debug.GetLocal(k)
		if v == nil then
			v = Debug.GetUpValue(k)
		end
		if v == nil and Debug.FrameEnv ~= nil then
			v = rawget(Debug.FrameEnv, k)
		end
		return v
	end,
	__newindex = function(t, k, v)
		local Debug = Zenkar.Debug
		if Debug.SetLocal(k, v) == 1 then
			return
		end
		if Debug.SetUpValue(k, v) == 1 then
			return
		end
		if Debug.FrameEnv ~= nil then
			rawset(Debug.FrameEnv, k, v)
		end
	end,
}

function Zenkar.Debug.DumpExp(value)
	local sType = tolua.type(value)
	if type(value) == "table" then
		local items = {}
		for k, v in pairs(value) do
			items[#items + 1] = "[" .. tostring(k) .. "]=" .. tostring(v)
		end
		return sType, "{" .. table.concat(items, ",") .. "}"
	end
	return sType, tostring(value)
end

function Zenkar.Debug.ExpParseToDumpAtLayer(self, sExp)
	local fn = loadstring("return " .. sExp)
	if not fn then
		return "Unkown", "Unkown"
	end
	setfenv(fn, setmetatable({}, Zenkar.Debug.ExcEnvMt))
	local ok, result = pcall(fn)
	if not ok then
		return "Unkown", "Unkown"
	end
	return Zenkar.Debug.DumpExp(result)
end

function Zenkar.Debug.DoStringAtLayer(self, sText)
	local fn = loadstring(sText)
	if not fn then
		return
	end
	setfenv(fn, setmetatable({}, Zenkar.Debug.ExcEnvMt))
	local ok, err = pcall(fn)
	if not ok then
		print(err)
	end
end

print = Zenkar.Print
loadfile = Zenkar.Loadfile
dofile = Zenkar.Dofile
module = nil
require = Zenkar.Require
